#pragma once
// The keyboard item: a picture of the keyboard in its layout (ANSI, JIS or
// ISO); every key pressed turns orange; the item passes when every key of the
// layout has been counted (KeyboardSum). Keys come from the key monitor (this
// machine's keys through MacKeyTable, the simulated Mac's through
// InputEvents) and F11/F12 also from the HID manager.
#include "tests/common/ItemPage.h"
#include "tests/input/KeyboardSum.h"
#include <QHash>
#include <QSet>
#include <tuple>

class QKeyEvent;
class QLabel;
class QPushButton;

class KeyboardViewController : public ItemPage {
    Q_OBJECT
public:
    static ItemSpec itemSpec();
    explicit KeyboardViewController(QWidget *parent = nullptr);
    ~KeyboardViewController() override;

    int layout() const { return m_layout; }
    bool hasPowerButton() const { return m_hasPowerButton; }
    int SumKeycode() const { return KeyboardSum::referenceSum(m_layout, m_hasPowerButton); }
    int FnState() const { return m_fnState; }
    QString languageOS() const { return m_languageOS; }
    const KeyboardSum &keys() const { return m_sum; }
    // The key view of a code in the shown layout; nullptr when it has none.
    QLabel *keyView(quint16 code) const;
    bool keyLit(quint16 code) const;
    bool keyHidden(quint16 code) const;
    // A key that no key source of this machine can report: marked on the
    // picture and left out of the judgement.
    bool keyUnreadable(quint16 code) const;
    QLabel *UnreadableKeysLabel() const { return m_unreadableLabel; }
    QLabel *LayoutLabel() const { return m_layoutLabel; }
    QLabel *HintLabel() const { return m_hintLabel; }
    QLabel *KeycodeLabel() const { return m_keycodeLabel; }
    QPushButton *F11HelpButton() const { return m_f11Help; }
    QPushButton *NextButton() const { return m_nextButton; }

    void ChangeLayoutButtonClicked();
    void F11HelpButtonPressed();
    void NextButtonPressed();
    // One key event as the monitor reports it (Mac key code).
    void keyPressed(int keyCode);
    void FxxPressed(int usage);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start();
    void stop();
    void appear();
    void leave();
    void setKeyboardArray();
    void showLayout();
    void count(int code);
    void lightKeys(quint16 code);
    void clearKeys();
    void sendExamLog();
    void showRunControls(bool on);
    void showUnreadable();
    void traceUnreadable();
    void kernelKeysChanged(const QSet<quint16> &readable);
    QSet<quint16> unreadableKeys() const;
    void countRealKey(QKeyEvent *event);

    int m_layout = KeyboardSum::ANSI;
    bool m_hasPowerButton = true;
    int m_fnState = 0;
    QString m_languageOS;
    KeyboardSum m_sum;
    QWidget *m_containers[3] = {};
    QHash<quint16, QLabel *> m_keyViews[3];
    QLabel *m_layoutLabel = nullptr;
    QLabel *m_hintLabel = nullptr;
    QLabel *m_lockHint = nullptr;
    QLabel *m_keycodeLabel = nullptr;
    QLabel *m_debugLabel = nullptr;
    QLabel *m_unreadableLabel = nullptr;
    QSet<quint16> m_kernelReadable;
    QPushButton *m_changeLayout = nullptr;
    QPushButton *m_f11Help = nullptr;
    QPushButton *m_nextButton = nullptr;
    std::tuple<int, quint64, quint32, bool> m_lastKey{};
};
