#pragma once
// Every page the tab view can show, in tab order, with its identifier: the
// item pages from their registry (identifier = row key; "MicrophoneAndSpeaker"
// for the three audio rows), then the partner and closing pages.
#include "tests/common/ItemPageHost.h"

class TabViewController;

namespace ItemPages {
// host: handed to every item page as it is made.
void addAllPages(TabViewController *tabs, const ItemPageHost &host = {});
}
