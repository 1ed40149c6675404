#pragma once
// The operator's part between the exam-service login and the test list: on
// the partner's login page follow its start link, on the device overview
// press Start. walk() polls the window until the split view is there, so it
// serves tests (with QTest::qWaitFor) and the launch benchmark (in exec()).
#include "core/app/MainWindow.h"
#include "flows/OverviewPageViewController.h"
#include "flows/QuarrowLoginViewController.h"
#include "flows/WebPage.h"
#include <QPushButton>
#include <QTimer>

namespace PartnerRoad {

inline void walk(MainWindow &window)
{
    auto *timer = new QTimer(&window);
    timer->setInterval(50);
    int ticksOnLogin = 0;
    QObject::connect(timer, &QTimer::timeout, &window, [&window, timer, ticksOnLogin]() mutable {
        if (window.splitView()) {
            timer->deleteLater();
            return;
        }
        if (auto *login = qobject_cast<QuarrowLoginViewController *>(window.centralWidget())) {
            // Click once the page shows, and again every second while it stays.
            if (login->webPane()->isWebShown() && ticksOnLogin++ % 20 == 0)
                login->webPane()->page()->runJavaScript(QStringLiteral("document.getElementById('start').click()"));
            return;
        }
        ticksOnLogin = 0;
        if (auto *overview = qobject_cast<OverviewPageViewController *>(window.centralWidget()))
            overview->StartButton()->click();
    });
    timer->start();
}

}   // namespace PartnerRoad
