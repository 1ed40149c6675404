#pragma once
// A stand-in item page on the common life cycle: the operator judges the item
// with Pass and Fail buttons (or Not available); the countdown fails it when
// it runs out. Used until the item's own measurement page is built.
#include "tests/common/TestItemViewController.h"

class QPushButton;
class QLabel;

class SimpleItemViewController : public TestItemViewController {
    Q_OBJECT
public:
    SimpleItemViewController(const QString &itemKey, const QString &logName, const QString &titleKey,
                             QWidget *parent = nullptr);

    QPushButton *passButton() const { return m_pass; }
    QPushButton *failButton() const { return m_fail; }
    QPushButton *notAvailableButton() const { return m_na; }

    // The item lacks its part: not available, and the run goes on.
    virtual void NotAvailableButtonPressed();

protected:
    void itemStart() override;
    void itemStop() override;
    void resetOnAppear() override;

private:
    void setJudging(bool on);
    QLabel *m_hint = nullptr;
    QPushButton *m_pass = nullptr;
    QPushButton *m_fail = nullptr;
    QPushButton *m_na = nullptr;
};
