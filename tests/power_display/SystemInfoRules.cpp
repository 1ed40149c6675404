#include "tests/power_display/SystemInfoRules.h"
#include "core/base/Alerts.h"
#include "core/base/Localized.h"
#include <QVariantMap>

namespace {
QString text(const char *key) { return Localized::text(QLatin1String(key)); }
}   // namespace

QList<InfoRow> SystemInfoTables::volumeRows(const QList<VolumeFacts> &volumes, const DiskList &disks)
{
    QList<InfoRow> rows;
    QStringList groups;   // the disks seen, in order
    for (qsizetype i = 0; i < volumes.size(); ++i) {
        const VolumeFacts &v = volumes[i];
        // A volume of unknown disk is a group of its own.
        const QString key = v.disk.isEmpty() ? QStringLiteral("\x01") + v.url : v.disk;
        if (!groups.contains(key)) {
            const qsizetype ordinal = groups.size();
            groups << key;
            // The model: the disk's own; without one, the internal disk's of its BSD
            // name or, with no disk facts at all, of the same place.
            QString model = v.diskModel;
            if (model.isEmpty())
                model = disks.models.value(v.diskBsd.isEmpty() ? ordinal : disks.bsdNames.indexOf(v.diskBsd));
            rows << InfoRow{text("Model_Name"), model.isEmpty() ? QStringLiteral("No Model Name") : model};
            // The status of the disk itself, by its BSD name. A volume's whole disk
            // may be a container with no status of its own: on an internal disk, the
            // one internal disk of its model is that disk. Never by model otherwise:
            // an external disk of the internal one's model is another disk.
            const auto hasStatus = [&disks](const QString &bsd) {
                for (const QVariant &entry : disks.smart)
                    if (entry.toMap().contains(bsd)) return true;
                return false;
            };
            QString bsd = v.diskBsd;
            if (!hasStatus(bsd) && v.diskInternal && !v.diskModel.isEmpty() && disks.models.count(v.diskModel) == 1)
                bsd = disks.bsdNames.value(disks.models.indexOf(v.diskModel));
            if (!bsd.isEmpty())
                for (const QVariant &entry : disks.smart) {
                    const QVariantMap m = entry.toMap();
                    if (m.contains(bsd)) rows << InfoRow{QStringLiteral("S.M.A.R.T"), m.value(bsd).toString()};
                }
        }
        rows << InfoRow{text("Mount_Point"), v.url};
        rows << InfoRow{
            text("Disk_Capacity"),
            QStringLiteral("%1: %2 / %3: %4").arg(text("Free_Space"), v.available, text("Total_Space"), v.total)};
    }
    return rows;
}

QList<SystemQuestion> SystemInfoConfirmation::questions(const SystemFacts &f)
{
    SystemQuestion model{QStringLiteral("ALERT_Check_MacBook_Model"),
                         f.modelName,
                         25,
                         {},
                         QStringLiteral("User Agreed Model Name Info"),
                         QStringLiteral("User Denied Model Name Info")};
    if (f.modelName.size() > 39) {
        model.accessory = f.modelName.left(11) + QLatin1Char('\n') + f.modelName.mid(11);
        model.pointSize = 20;
    }
    QString yearHint = QStringLiteral("ALERT_Check_Year_Hint_MacBook");
    if (f.modelId.contains(QLatin1String("Macmini")) || f.modelId.contains(QLatin1String("MacPro")))
        yearHint = QStringLiteral("ALERT_Check_Year_Hint_MacMini");
    else if (f.modelId.contains(QLatin1String("iMac"))) yearHint = QStringLiteral("ALERT_Check_Year_Hint_iMac");
    QString capacities;
    for (const QVariant &gb : f.modelCapacity) {
        // A number of GB, or (no disk named one) the last volume's total, which carries its unit.
        const bool number = gb.typeId() != QMetaType::QString;
        capacities += number ? QStringLiteral("%1 GB ").arg(gb.toString()) : gb.toString() + QLatin1Char(' ');
    }
    return {model,
            {QStringLiteral("ALERT_Check_Year"), QStringLiteral("%1 Week %2").arg(f.produceYear).arg(f.produceWeek), 25,
             yearHint, QStringLiteral("User Agreed Year Info"), QStringLiteral("User Denied Year Info")},
            {QStringLiteral("ALERT_Check_Disk_Capacity"),
             capacities,
             25,
             {},
             QStringLiteral("User Agreed Rom Info"),
             QStringLiteral("User Denied Rom Info")},
            {QStringLiteral("ALERT_Check_Ram_Capacity"),
             QStringLiteral("%1 GB").arg(f.memoryGb),
             25,
             {},
             QStringLiteral("User Agreed Ram Info"),
             QStringLiteral("User Denied Ram Info")}};
}

QStringList SystemInfoConfirmation::unknownFacts(const SystemFacts &f)
{
    QStringList out;
    if (f.modelName.trimmed().isEmpty()) out << QStringLiteral("model name");
    if (f.produceYear <= 0) out << QStringLiteral("production year");
    // Weeks run 1 to 53: a serial number's "99" names none.
    if (f.produceWeek < 1 || f.produceWeek > 53) out << QStringLiteral("production week");
    bool capacity = false;
    for (const QVariant &gb : f.modelCapacity) capacity = capacity || !gb.toString().trimmed().isEmpty();
    if (!capacity) out << QStringLiteral("disk capacity");
    return out;
}

ItemVerdict SystemInfoConfirmation::answer(int response)
{
    if (!m_current) return ItemVerdict::None;
    const int i = *m_current;
    if (response == Alerts::SecondButton) {
        m_flags[std::size_t(i)] = false;
        m_current.reset();
        return ItemVerdict::Fail;
    }
    if (response != Alerts::FirstButton) return ItemVerdict::None;
    m_flags[std::size_t(i)] = true;
    if (i < 3) {
        m_current = i + 1;
        return ItemVerdict::None;
    }
    m_current.reset();
    return m_flags[0] && m_flags[1] && m_flags[2] ? ItemVerdict::Pass : ItemVerdict::None;
}
