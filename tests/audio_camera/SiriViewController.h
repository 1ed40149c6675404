#pragma once
// The Siri item: Start runs the bundle's "Script.sh" (which brings up the
// voice assistant) and the operator judges with Passed or Failed within a
// fixed 15 s countdown. The script runs in the background with a time-out and
// a bound on its logged output: the page never waits for it. Systems before
// 10.12 have no assistant: the item is not available there.
#include "tests/common/ItemPage.h"
#include <QPointer>

class QLabel;
class QPushButton;

class SiriViewController : public ItemPage {
    Q_OBJECT
public:
    static ItemSpec itemSpec();
    explicit SiriViewController(QWidget *parent = nullptr);

    // How long the script may run, and how much of its output is logged.
    static constexpr int ScriptTimeoutMs = 10000;
    static constexpr qsizetype MaxScriptOutputBytes = 4096;

    void runScript(const QString &name);
    bool scriptRunning() const { return bool(m_scriptRun); }

    QLabel *SiriHintLabel() const { return m_hint; }
    QPushButton *PassButton() const { return m_pass; }
    QPushButton *FailButton() const { return m_fail; }

private:
    void showJudgement(bool on);
    QLabel *m_hint = nullptr;
    QPushButton *m_pass = nullptr;
    QPushButton *m_fail = nullptr;
    QPointer<QObject> m_scriptRun;   // the running script; deleting it ends the run
};
