#pragma once
// What the eight pages of the recycling partner's flow share: appearance
// calls from the container's tab switches, the flow buttons' look, the
// "RecycleTabUpdated" post, the partner requests with their trace lines
// (never their bodies: they carry the customer's data), and the alert for a
// request that failed.
#include "flows/RecycleRules.h"
#include <QWidget>
#include <functional>
#include <initializer_list>

class QLabel;
class QPushButton;
class QVBoxLayout;

// The machine summary and the two status boxes of the store code and
// evaluated-price pages.
struct RecycleMachineSummary {
    QLabel *ModelLabel = nullptr, *CapacityLabel = nullptr, *SerialLabel = nullptr, *RamLabel = nullptr,
           *CpuLabel = nullptr;
    QWidget *ViewForUntestedExams = nullptr, *ViewForUncheckedExterior = nullptr;
    QLabel *TestStatusImage = nullptr, *TestStatusLabel = nullptr, *ExteriorStatusImage = nullptr,
           *ExteriorStatusLabel = nullptr;
};

class RecyclePage : public QWidget {
    Q_OBJECT
public:
    explicit RecyclePage(const QString &objectName, QWidget *parent = nullptr);

    bool isAppeared() const { return m_appeared; }

    // A Next, Previous or Finish button: bold 30-point white title on the
    // flow blue, light grey while disabled.
    static QPushButton *flowButton(QWidget *parent, const QString &objectName, const QString &titleKey, bool enabled);
    static void setFlowEnabled(QPushButton *button, bool enabled);
    static QLabel *makeLabel(QWidget *parent, const QString &objectName, int points, bool bold);

    static void postTab(int tab);

protected:
    virtual void viewWillAppear() {}
    virtual void viewWillDisappear() {}
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    // The page's title (bold, 26 points) at the top of layout().
    QLabel *addTitle(const QString &objectName, const QString &key);
    QVBoxLayout *pageLayout() const { return m_layout; }
    // The page's buttons side by side, centred, under the page's content
    // (pushed to the bottom when stretchAbove).
    void addButtonRow(std::initializer_list<QPushButton *> buttons, bool stretchAbove);
    // The summary from the device and disk facts as they are now, added to
    // the page's layout.
    RecycleMachineSummary addMachineSummary();
    // The two status lines of the summary: exam items not passed, exterior.
    static void showTestStatus(const RecycleMachineSummary &s, int notPassed);
    static void showExteriorStatus(const RecycleMachineSummary &s, bool hasAnswers);

    // Sends body to the partner's path by the flow's JSON convention and
    // hands the read reply to done, unless dropPendingReplies() was called
    // in between.
    void send(const char *path, const QJsonObject &body, const QString &what,
              std::function<void(const RecycleRules::Reply &)> done);
    void send(const char *path, const QByteArray &jsonBody, const QString &what,
              std::function<void(const RecycleRules::Reply &)> done);
    // Forgets the replies of requests sent so far.
    void dropPendingReplies() { ++m_generation; }

    // The alert for a request that brought no usable answer.
    static void alertFailure(const QString &messageKey, const RecycleRules::Reply &reply);

private:
    QVBoxLayout *m_layout = nullptr;
    bool m_appeared = false;
    quint64 m_generation = 0;
};
