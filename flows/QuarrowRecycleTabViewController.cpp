#include "flows/QuarrowRecycleTabViewController.h"
#include "core/base/Localized.h"
#include "core/base/NotificationCenter.h"
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QuarrowRecycleTabViewController::QuarrowRecycleTabViewController(QWidget *parent)
    : TabViewController(false, parent)
{
    setObjectName(QStringLiteral("QuarrowRecycleTabViewController"));
    // Until the partner's price and web pages are built: one page that ends
    // the recycle so the left pane gets the list back.
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(Localized::text(QStringLiteral("Quarrow_Recycle_Title")), page);
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPointSize(22);
    label->setFont(f);
    auto *done = new QPushButton(Localized::text(QStringLiteral("Quarrow_Recycle_Finish")), page);
    done->setObjectName(QStringLiteral("RecycleFinishButton"));
    layout->addStretch(1);
    layout->addWidget(label);
    layout->addWidget(done, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    connect(done, &QPushButton::clicked, this,
            [] { NotificationCenter::defaultCenter().post(QStringLiteral("RecycleComplete")); });
    addTabItem(QStringLiteral("QuarrowPrice"), page);
    viewDidLoad();
}
