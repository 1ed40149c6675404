#pragma once
// Every page the tab view can show, in tab order, with its identifier (its
// row key; "MicrophoneAndSpeaker" for the three audio rows).
class TabViewController;

namespace ItemPages {
void addAllPages(TabViewController *tabs);
}
