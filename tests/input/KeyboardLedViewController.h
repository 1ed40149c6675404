#pragma once
// The keyboard backlight item: while a run is under way the brightness is
// read every 0.1 s and shown; five changes of the shown value pass the item
// (BacklightRules). The HID driver's property is read directly; the light
// controller through a reader that this run owns and closes. A driver without
// the property leaves the judgement to the operator (Pass and Fail).
#include "platform/AmbientLight.h"
#include "tests/common/ItemPage.h"
#include "tests/input/InputRules.h"
#include <memory>

class QLabel;
class QPushButton;

class KeyboardLedViewController : public ItemPage {
    Q_OBJECT
public:
    static ItemSpec itemSpec();
    explicit KeyboardLedViewController(QWidget *parent = nullptr);

    BacklightRules::Path path() const { return m_path; }
    const BacklightRules &rules() const { return m_rules; }
    bool readerRunning() const { return bool(m_connection); }
    bool manualTest() const;
    QLabel *KeyboardLedBrightnessLabel() const { return m_brightness; }
    QPushButton *PassButton() const { return m_pass; }
    QPushButton *FailButton() const { return m_fail; }

    // What the 0.1 s timers call: the HID path's check, the light-sensor
    // path's check, and the reader.
    void readKeyboardBrightnessForNewMacBook();
    void updateInfo();
    void readerTick();

private:
    void start();
    void stop();
    void resetOnAppear();
    void apply(ItemVerdict verdict, const QString &notFoundLog);
    void startReader();
    void endReader();
    void showHint();
    void showManualTest();

    BacklightRules m_rules;
    BacklightRules::Path m_path = BacklightRules::Path::None;
    std::unique_ptr<AmbientLightConnection> m_connection;
    std::unique_ptr<TickSource> m_checkTimer;   // the path's check, every 0.1 s
    std::unique_ptr<TickSource> m_readerTimer;   // the light controller's reader, every 0.1 s
    bool m_firstTime = true;
    int m_readerErrors = 0;
    QLabel *m_brightness = nullptr;
    QLabel *m_caption = nullptr;
    QLabel *m_manualLabel = nullptr;
    QLabel *m_hand = nullptr;
    QLabel *m_front = nullptr;
    QPushButton *m_pass = nullptr;
    QPushButton *m_fail = nullptr;
};
