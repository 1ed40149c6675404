/*
 * Shows how much of the exam has a result, as a bar and a label, recomputed on every
 * "arrayUpdated" notification. Each update also posts "EnableRecycleButton", whose Enable is true
 * only when the share is exactly 100.
 */
#include "core/app/ProgressViewController.h"
#include "core/base/AppDelegate.h"
#include "core/base/NotificationCenter.h"
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

ProgressViewController::ProgressViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProgressViewController"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressIndicator"));
    // Percent times 100, so two decimals survive; 37.5 % is 3750.
    m_bar->setRange(0, 10000);   // hundredths of a percent
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_label = new QLabel(QStringLiteral("0.00 %"), this);
    m_label->setObjectName(QStringLiteral("ProgressLabel"));
    m_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_bar);
    layout->addWidget(m_label);
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("arrayUpdated"),
                                                    [this](const QVariantMap &) { updateProgress(); });
}

double ProgressViewController::progress()
{
    const AppDelegate &d = AppDelegate::shared();
    int done = 0;
    for (int s : d.checkKeys)
        if (s != -1 && s != -3) ++done;
    // Entries other than -1 and -3 count as done; with TestCount 4 and five done that is 5 / 5 *
    // 100 = 100, and with TestCount unset the divisor is 1.
    return double(done) / double(d.TestCount.value_or(0) + 1) * 100.0;
}

void ProgressViewController::updateProgress()
{
    m_value = progress();
    m_label->setText(QString::asprintf("%0.2f %%", m_value));
    // The bar repaints itself at once on a new value, and with it every part
    // of the window waiting for its paint: here it waits its turn instead.
    m_bar->setUpdatesEnabled(false);
    // Values above 100 % stop at the full bar.
    m_bar->setValue(qBound(0, qRound(m_value * 100.0), 10000));
    m_bar->setUpdatesEnabled(true);
    // Exact comparison: only done == TestCount + 1 gives exactly 100.0.
    NotificationCenter::defaultCenter().post(QStringLiteral("EnableRecycleButton"),
                                             {{QStringLiteral("Enable"), m_value == 100.0}});
}
