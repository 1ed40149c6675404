#pragma once
// The Touch ID item: reports whether fingerprint verification can be used
// (extra result 30, once per start), then asks for a fingerprint; a verified
// finger passes the item. Each start has a run token: an answer for an
// earlier run, or one that arrives after a stop or time-out, records nothing.
#include "tests/common/ItemPage.h"
#include "tests/input/InputRules.h"
#include <QPointer>

class QLabel;

class TouchIdViewController : public ItemPage {
    Q_OBJECT
public:
    static ItemSpec itemSpec();
    explicit TouchIdViewController(QWidget *parent = nullptr);

    QLabel *TouchIDstatus() const { return m_status; }
    bool evaluationPending() const { return bool(m_context); }
    void testTouchID();

private:
    void invalidate();
    void sendExtraResult(int token, bool usable);
    void notAvailable();
    TouchIdRun m_run;
    QPointer<QObject> m_context;   // the pending evaluation; deleting it withdraws the prompt
    QLabel *m_status = nullptr;
};
