#include "tests/audio_camera/MicrophoneAndSpeakerViewController.h"
#include "tests/common/ItemPageRegistry.h"

ITEM_PAGE(MicrophoneAndSpeakerViewController, 40)

// One page reports all three rows: its row is the first present, its next
// row the one after the last present; a pass hands over while auto-run runs.
ItemSpec MicrophoneAndSpeakerViewController::itemSpec()
{
    return {.keys = {QStringLiteral("Microphone"), QStringLiteral("LeftSpeaker"), QStringLiteral("RightSpeaker")},
            .logName = QStringLiteral("Microphone And Speaker"),
            .titleKey = QStringLiteral("Microphone_Tab_Title"),
            .tab = QStringLiteral("MicrophoneAndSpeaker"),
            .afterPass = HandOver::WhenRunning};
}

MicrophoneAndSpeakerViewController::MicrophoneAndSpeakerViewController(QWidget *parent)
    : SimpleItemViewController(itemSpec(), parent)
{
}
