/*
 * Shows the machine's identity, hardware and per-volume disk facts in three read-only tables, then
 * leads the operator through a chain of confirmation questions. The constructor builds the tables
 * and registers the session hooks: start runs askSystemInfo, reset refills the tables, and a
 * time-out closes any open sheet and fails the item. askSystemInfo checks the facts first, then
 * sets up the question list and the confirmation chain before answered(0) shows the first sheet.
 * Each sheet's button calls answered again, which feeds the chain, logs the answer, and then
 * either reports a verdict or shows the next question.
 */
#include "tests/power_display/SystemInfoViewController.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/Localized.h"
#include "core/base/ZevLogSender.h"
#include "hardware/getDiskInfo.h"
#include "hardware/getInfo.h"
#include "platform/Platform.h"
#include "platform/Registry.h"
#include "platform/Volumes.h"
#include "tests/common/ItemPageRegistry.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

ITEM_PAGE(SystemInfoViewController, 210)

namespace {
// Looks up a localized string by an ASCII key, which keeps the row lists in reloadTables short.
QString text(const char *key) { return Localized::text(QLatin1String(key)); }

// Builds a two-column table of title and value with both headers hidden. The first column sizes to
// its text and the second takes the rest of the width. The table takes no edits, selection or
// focus because it only displays facts.
QTableWidget *makeTable(const QString &name, QWidget *parent)
{
    auto *t = new QTableWidget(0, 2, parent);
    t->setObjectName(name);
    t->horizontalHeader()->hide();
    t->verticalHeader()->hide();
    t->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->setFocusPolicy(Qt::NoFocus);
    t->setWordWrap(false);
    return t;
}

// Replaces the table's whole content. Setting the row count first drops any extra rows from an
// earlier fill, and an empty list leaves the table with no rows.
void fill(QTableWidget *t, const QList<InfoRow> &rows)
{
    t->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        t->setItem(r, 0, new QTableWidgetItem(rows[r].title));
        t->setItem(r, 1, new QTableWidgetItem(rows[r].value));
    }
}

// The whole disk a volume's BSD name lies on (disk1s2 -> disk1).
QString wholeDisk(const QString &bsd)
{
    // The search starts at index 4 so the 's' of the "disk" prefix is skipped. With no later 's',
    // or with an empty name, indexOf gives -1 and the name comes back unchanged, so "disk10" stays
    // "disk10".
    const qsizetype s = bsd.indexOf(QLatin1Char('s'), 4);
    return s > 0 ? bsd.left(s) : bsd;
}
// The BSD name of the disk a volume lies on: the registry entry its device
// path names, else the whole disk of its own BSD name (for an APFS volume its
// container, which has no status of its own); empty when neither tells.
QString diskBsdName(const QVariantMap &description)
{
    const QString path = description.value(QStringLiteral("DADevicePath")).toString();
    Registry &reg = Platform::registry();
    // An empty device path, or a path the registry resolves to id 0, skips the lookup and falls
    // through to the BSD-name fallback.
    if (const RegistryId device = path.isEmpty() ? 0 : reg.fromPath(path)) {
        const QString bsd = reg.searchProperty(device, QStringLiteral("BSD Name")).toString();
        // An entry with no "BSD Name" also falls through instead of returning an empty name.
        if (!bsd.isEmpty()) return bsd;
    }
    return wholeDisk(description.value(QStringLiteral("DAMediaBSDName")).toString());
}
}   // namespace

ItemSpec SystemInfoViewController::itemSpec()
{
    return {.keys = {QStringLiteral("SystemInfo")},
            .logName = QStringLiteral("System Info"),
            .titleKey = QStringLiteral("System Info")};
}

SystemInfoViewController::SystemInfoViewController(QWidget *parent) : ItemPage(itemSpec(), parent)
{
    auto *layout = new QVBoxLayout(contentArea());
    auto *top = new QHBoxLayout();
    m_table1 = makeTable(QStringLiteral("infoTable1"), contentArea());
    m_table2 = makeTable(QStringLiteral("infoTable2"), contentArea());
    top->addWidget(m_table1);
    top->addWidget(m_table2);
    layout->addLayout(top, 1);
    m_disks = makeTable(QStringLiteral("diskTable"), contentArea());
    layout->addWidget(m_disks, 1);

    // The hooks capture this, so they are valid only while the page lives.
    session().setHooks({.start = [this] { askSystemInfo(); },
                        .reset = [this] { reloadTables(); },
                        .timeOut =
                            [this] {
                                // The open question goes; the time-out fails the item once.
                                Alerts::endSheets(this);
                                FailButtonPressed();
                            }});
    // Filling once here means the tables show data before any session reset.
    reloadTables();
}

// Gathers the facts the questions are built from. With no device info every field keeps its
// SystemFacts default, and without disk info the capacity keeps its default.
SystemFacts SystemInfoViewController::currentFacts()
{
    const AppDelegate &d = AppDelegate::shared();
    SystemFacts f;
    if (const auto &info = d.deviceInfo) {
        f.modelName = info->ModelNameFromWeb();
        f.modelId = info->sysModelID();
        f.produceYear = info->ProduceYear();
        // A production week the device cannot give becomes -1.
        f.produceWeek = info->ProduceWeek().value_or(-1);
        f.memoryGb = info->sysPhysicalMemory();
    }
    if (d.diskInfo) f.modelCapacity = d.diskInfo->ModelCapacity;
    return f;
}

// Builds one VolumeFacts per mount path of the shared disk info and reads the capacity list by the
// same index. With no disk info the list is empty.
QList<VolumeFacts> SystemInfoViewController::currentVolumes()
{
    QList<VolumeFacts> out;
    const auto &disks = AppDelegate::shared().diskInfo;
    if (!disks) return out;
    Volumes *volumes = Platform::find<Volumes>();
    for (qsizetype i = 0; i < disks->hardDriveMountPath.size(); ++i) {
        VolumeFacts v;
        const QUrl url = disks->hardDriveMountPath[i];
        v.url = url.toString();
        // When the capacity list is shorter than the path list, QList::value gives an empty list,
        // so available and total become empty strings.
        const QStringList capacity = disks->hardDriveCapacity.value(i);
        v.available = capacity.value(0);
        v.total = capacity.value(1);
        // Without a Volumes service, or when a volume has no description, only the url and the
        // capacity are set.
        if (volumes) {
            if (const auto d = volumes->diskDescription(url.toLocalFile())) {
                // The disk is named by its device path when there is one, else by the whole disk
                // of the volume's BSD name, so "disk3s1" gives "disk3".
                v.disk = d->value(QStringLiteral("DADevicePath")).toString();
                if (v.disk.isEmpty()) v.disk = wholeDisk(d->value(QStringLiteral("DAMediaBSDName")).toString());
                v.diskModel = d->value(QStringLiteral("DADeviceModel")).toString().trimmed();
                v.diskBsd = diskBsdName(*d);
                v.diskInternal = d->value(QStringLiteral("DADeviceInternal")).toBool();
            }
        }
        out << v;
    }
    return out;
}

// Rebuilds all three tables from the shared app state. With no device info both fact tables are
// emptied rather than left stale.
void SystemInfoViewController::reloadTables()
{
    const AppDelegate &d = AppDelegate::shared();
    QList<InfoRow> first, second;
    if (const auto &info = d.deviceInfo) {
        first = {{text("System_Name"), info->sysName()},
                 {text("System_User_Name"), info->sysFullUserName()},
                 {text("System_OS_Version"), info->sysOSVersion()},
                 {text("Serial_Number"), info->sysSerialNumber()},
                 {text("UUID"), info->sysUUID()},
                 {text("System_Model_ID"), info->sysModelID()}};
        // An absent VRAM figure shows as "unknown MB", while a reading of 1536 shows "1536 MB".
        const std::optional<double> vram = info->graphicCardMemory();
        second = {
            {text("Model_Name"), info->ModelNameFromWeb()},
            {text("Ram_Capacity"), QStringLiteral("%1 GB").arg(info->sysPhysicalMemory())},
            {text("CPU_Model"),
             QStringLiteral("%1 %2 Cores").arg(info->sysProcessorName()).arg(info->sysProcessorCount())},
            {text("GPU_Model"), info->graphicCardModelName()},
            {text("VRAM"), QStringLiteral("%1 MB").arg(vram ? QString::number(*vram) : QStringLiteral("unknown"))}};
    }
    fill(m_table1, first);
    fill(m_table2, second);
    // Disk names and models stay empty when there is no disk info, but the SMART data is always
    // copied. volumeRows joins them with the current volumes.
    DiskList disks;
    if (d.diskInfo) {
        disks.bsdNames = d.diskInfo->hardDriveBsdName;
        disks.models = d.diskInfo->hardDriveModel;
    }
    disks.smart = d.DiskSMART;
    fill(m_disks, SystemInfoTables::volumeRows(currentVolumes(), disks));
}

void SystemInfoViewController::askSystemInfo()
{
    // Starting is ignored unless the session is testing.
    if (!testing()) return;
    const SystemFacts facts = currentFacts();
    // If the chain cannot check some fact, the item becomes not available and no questions are
    // asked. A warning names each unknown fact.
    if (const QStringList unknown = SystemInfoConfirmation::unknownFacts(facts); !unknown.isEmpty()) {
        ZevLogSender::sharedInstance().addLog(
            QStringLiteral("System Info: %1 unknown").arg(unknown.join(QStringLiteral(", "))), LogLevelWarning);
        session().notAvailable();
        return;
    }
    // The questions and the chain are set up together because answered indexes m_questions with
    // the chain's current position, so both must come from the same facts.
    m_questions = SystemInfoConfirmation::questions(facts);
    m_chain.start();
    // A response of 0 skips the answer step and only shows the first question.
    answered(0);
}

// Asks the current question; response is the answer to the one before (0 at the start).
void SystemInfoViewController::answered(int response)
{
    // An item already decided (by its buttons or a time-out) asks and reports nothing more.
    if (!testing()) return;
    if (response != 0) {
        // The index is read before answer() moves the chain on, so the log below names the
        // question that was actually asked. It is -1 when the chain had no current question.
        const int asked = m_chain.current().value_or(-1);
        const ItemVerdict v = m_chain.answer(response);
        // Only the two buttons are logged. Any other response still goes to the chain but writes
        // no log.
        if (asked >= 0 && (response == Alerts::FirstButton || response == Alerts::SecondButton)) {
            const SystemQuestion &q = m_questions[asked];
            ZevLogSender::sharedInstance().addLog(response == Alerts::FirstButton ? q.agreedLog : q.deniedLog,
                                                  LogLevelWarning);
            if (response == Alerts::FirstButton) startAutoRun();   // each answer gives the operator time again
        }
        // Once a verdict is reached the item ends through the page's own buttons, and no further
        // question is shown.
        if (v == ItemVerdict::Pass) DoneButtonPressed();
        else if (v == ItemVerdict::Fail) FailButtonPressed();
        if (v != ItemVerdict::None) return;
        // Only "Correct" (the first button) leads to the next question. Any other undecided
        // response ends the sequence here.
        if (response != Alerts::FirstButton) return;
    }
    const std::optional<int> next = m_chain.current();
    // No current question means the chain has run out, so no sheet is shown.
    if (!next) return;
    const SystemQuestion &q = m_questions[*next];
    // The sheet lists "Correct" first and "Wrong" second, which is why FirstButton counts as
    // agreement above.
    AlertSpec spec{Localized::text(q.messageKey),
                   q.informativeKey.isEmpty() ? QString() : Localized::text(q.informativeKey),
                   {Localized::text(QStringLiteral("Correct")), Localized::text(QStringLiteral("Wrong"))},
                   true};
    spec.accessoryText = q.accessory;
    spec.accessoryPointSize = q.pointSize;
    // The callback re-enters answered with the pressed button, so each sheet's answer drives the
    // next step.
    Alerts::beginSheet(this, spec, [this](int answer) { answered(answer); });
}
