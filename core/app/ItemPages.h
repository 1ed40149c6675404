#pragma once
// Every page the tab view can show, in tab order, with its identifier: the
// item pages from their registry (identifier = row key; "MicrophoneAndSpeaker"
// for the three audio rows), then the partner and closing pages.
class TabViewController;

namespace ItemPages {
void addAllPages(TabViewController *tabs);
}
