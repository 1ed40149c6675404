#pragma once
// Stand-in page of the three audio rows "Microphone", "LeftSpeaker" and
// "RightSpeaker" (one page, three results), judged by the operator until the
// tone measurement is built. Absent rows are left alone.
#include "tests/common/SimpleItemViewController.h"

class MicrophoneAndSpeakerViewController : public SimpleItemViewController {
    Q_OBJECT
public:
    static ItemSpec itemSpec();
    explicit MicrophoneAndSpeakerViewController(QWidget *parent = nullptr);
};
