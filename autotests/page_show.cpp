// A page as an operator sees it, in a real window, for a look by eye (not a
// test): the test list with its item pages, one item page alone, or the
// recycling partner's flow on one of its tabs. Point it at the stand-in with
// its settings (python3 standin/corvane_standin.py --print-env DIR).
//
//   page_show [--profile P] split              the test list and the item pages
//   page_show [--profile P] page IDENTIFIER    one item page at the main window's page size
//   page_show [--profile P] recycle TAB        the recycling flow on tab 0 to 7
#include "autotests/support/UiExam.h"
#include "core/app/LaunchInventory.h"
#include "core/app/MachineBackend.h"
#include "core/app/MainWindow.h"
#include "core/app/SplitViewController.h"
#include "core/base/NotificationCenter.h"
#include "flows/RecycleTabviewController.h"
#include "flows/WebPage.h"
#include "hardware/GetSerialPortInfo.h"
#include "hardware/SMCSensors.h"
#include "hardware/SmcKeyDescriptions.h"
#include "hardware/getDiskInfo.h"
#include "platform/Registry.h"
#include "tests/common/ItemPageRegistry.h"
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    WebSchemes::registerSchemes();
    WebRendering::chooseSoftware();
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString profile = QStringLiteral("macbookpro-intel-touchbar");
    if (args.size() >= 2 && args.first() == QLatin1String("--profile")) {
        profile = args.at(1);
        args = args.mid(2);
    }
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: page_show [--profile P] split | page IDENTIFIER | recycle TAB\n");
        return 2;
    }
    Settings::instance().load(app.arguments().mid(0, 1));
    if (QString error; !installMachineBackend(Settings::instance(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    installDeviceFactsProvider();
    if (!UiExam::loadMachine(profile)) {
        std::fprintf(stderr, "no profile %s\n", qPrintable(profile));
        return 2;
    }
    // What the launch reads for the item pages, so that every item works here:
    // the disks and their S.M.A.R.T. status, the SMC catalogue and key lists,
    // the USB and Thunderbolt probes, the tone set, the Bluetooth controller
    // and the built-in display.
    AppDelegate &d = AppDelegate::shared();
    d.DiskSMART.clear();
    GetSMART smart;
    smart.GetSMARTstatus();
    smart.GetNVMESMARTstatus();
    d.smcSensors = std::make_shared<SMCSensors>();
    auto *thunderbolt = new GetSerialPortInfo(&app);
    thunderbolt->monitorThunderboltConnection();
    auto *usb = new GetSerialPortInfo(&app);
    usb->detectUSBwithMatchingDict(RegistryMatch::byClass(QStringLiteral("AppleUSBHostController")));
    usb->detectUSBwithMatchingDict(RegistryMatch::byClass(QStringLiteral("IOUSBDevice")));
    GetSerialPortInfo::getHSSPIControllerKeyboard();
    LaunchInventory::collectTestTones(LaunchInventory::toneDirectory());
    d.KeyDescriptions = std::make_shared<SmcKeyDescriptions>();
    d.diskInfo = std::make_shared<getDiskInfo>();
    LaunchInventory::collectSmcKeys();
    LaunchInventory::BluetoothInfo();
    LaunchInventory::getDisplayInfo();
    UiExam::setUpExam(UiExam::macBookProItems());
    AppDelegate::shared().ExamToken = QStringLiteral("page-show-token");
    // The ports the exam service gives these models.
    const QHash<QString, QList<int>> ports{{QStringLiteral("macbookpro-intel-touchbar"), {0, 0, 0, 4}},
                                           {QStringLiteral("macbookair-m1"), {0, 0, 0, 2}},
                                           {QStringLiteral("imac-intel"), {0, 1, 4, 2}},
                                           {QStringLiteral("macmini-intel"), {1, 0, 2, 4}}};
    const QList<int> p = ports.value(profile, {0, 0, 0, 0});
    QVariantMap &info = AppDelegate::shared().MacBookInfoDict;
    info.insert(QStringLiteral("HDMI"), p[0]);
    info.insert(QStringLiteral("SD_CARD"), p[1]);
    info.insert(QStringLiteral("USB_TYPEA"), p[2]);
    info.insert(QStringLiteral("USB_TYPEC"), p[3]);

    std::unique_ptr<QWidget> shown;
    const QString mode = args.first();
    if (mode == QLatin1String("split")) {
        auto *window = new MainWindow();
        window->showSplitView();
        shown.reset(window);
    } else if (mode == QLatin1String("page") && args.size() > 1) {
        for (const ItemPageRegistry::Entry &e : ItemPageRegistry::entries())
            if (e.identifier == args.at(1)) shown.reset(e.make());
        if (!shown) {
            std::fprintf(stderr, "no item page %s\n", qPrintable(args.at(1)));
            return 2;
        }
        shown->resize(980, 760);
    } else if (mode == QLatin1String("recycle") && args.size() > 1) {
        auto *flow = new RecycleTabviewController();
        flow->resize(1280, 800);
        shown.reset(flow);
        const int tab = args.at(1).toInt();
        QTimer::singleShot(200, [tab] {
            NotificationCenter::defaultCenter().post(QStringLiteral("RecycleTabUpdated"),
                                                     {{QStringLiteral("tab"), tab}});
        });
    } else {
        std::fprintf(stderr, "unknown mode %s\n", qPrintable(mode));
        return 2;
    }
    shown->show();
    return app.exec();
}
