/*
 * Judges the disk S.M.A.R.T. item. Each internal disk, in order, is looked up in every entry of
 * the start-up list, each match giving one line and one count: healthy, unknown or failing. Fail
 * outranks Pass, and Pass outranks NotAvailable. With no internal status found, the judgement is
 * marked noData and its note names what was read instead.
 */
#include "tests/power_display/SmartRules.h"
#include <QVariantMap>

bool SmartRules::isUnknown(const QString &status) { return status == QLatin1String("<unknown>"); }

SmartJudgement SmartRules::judge(const QVariantList &diskSmart, const QStringList &internal)
{
    SmartJudgement j;
    // An empty list means nothing was read at all.
    if (diskSmart.isEmpty()) {
        j.noData = true;
        j.verdict = ItemVerdict::NotAvailable;
        j.note = QStringLiteral("Disk SMART: no S.M.A.R.T. data was read");
        return j;
    }
    int healthy = 0, unknown = 0, failing = 0;
    // The outer loop over internal disks keeps the lines in their order; a disk present in two
    // entries gives two lines.
    for (qsizetype i = 0; i < internal.size(); ++i) {
        for (const QVariant &entry : diskSmart) {
            const QVariantMap m = entry.toMap();
            if (!m.contains(internal[i])) continue;
            const QString status = m.value(internal[i]).toString();
            const QString line = QStringLiteral("%1 S.M.A.R.T.:  %2").arg(internal[i], status);
            j.lines << line;
            j.text += (i > 0 ? QStringLiteral("\n") : QString()) + line;
            if (isHealthy(status)) ++healthy;
            else if (isUnknown(status)) ++unknown;
            else ++failing;   // "Error in unknown test module" is a failed self-test too
        }
    }
    // Example: "No Error" for disk0 and "Failing" for disk1 give Fail; only "<unknown>" statuses
    // give NotAvailable.
    if (failing > 0) j.verdict = ItemVerdict::Fail;
    else if (healthy > 0) j.verdict = ItemVerdict::Pass;
    else if (unknown > 0) j.verdict = ItemVerdict::NotAvailable;
    else {
        // Statuses of other disks only (an external one), none of the machine's
        // own: its disk was not read, which says nothing against it.
        j.noData = true;
        j.verdict = ItemVerdict::NotAvailable;
        QStringList others;
        for (const QVariant &entry : diskSmart) others += entry.toMap().keys();
        // Each name list is cut to 200 characters, and "none" stands in when there are no internal
        // disks.
        j.note = QStringLiteral("Disk SMART: no S.M.A.R.T. status of an internal disk (%1 internal, status of %2)")
                     .arg(internal.isEmpty() ? QStringLiteral("none") : internal.join(QStringLiteral(", ")).left(200),
                          others.join(QStringLiteral(", ")).left(200));
    }
    return j;
}
