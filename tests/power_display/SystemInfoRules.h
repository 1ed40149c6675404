#pragma once
// The system-information item's rules: the rows of its three tables and the
// chain of four questions the operator confirms (model, production year and
// week, disk capacity, memory). Volumes are grouped by the disk they lie on.
#include "tests/common/ItemVerdict.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <optional>

struct InfoRow {
    QString title;
    QString value;
    bool operator==(const InfoRow &) const = default;
};

struct VolumeFacts {
    QString url;   // the mount point's URL text
    QString available, total;   // capacity texts
    QString disk;   // what tells its disk apart (device path or whole-disk BSD name); empty: unknown
    QString diskModel;   // the model of that disk; empty: unknown
    QString diskBsd;   // the BSD name of that disk (disk0), or of its volume's whole disk; empty: unknown
    bool diskInternal = false;   // disk arbitration calls that disk internal
};

struct DiskList {
    QStringList bsdNames;   // internal disks, index-aligned with models
    QStringList models;
    QVariantList smart;   // [{bsdName: status}]
};

namespace SystemInfoTables {
// "Model_Name", S.M.A.R.T. lines of that disk, then per volume "Mount_Point"
// and "Disk_Capacity"; a group per disk, in the order its first volume comes.
// A disk's status is found by the disk itself (its BSD name), never by its
// model: two disks of one model have a status each.
QList<InfoRow> volumeRows(const QList<VolumeFacts> &volumes, const DiskList &disks);
}   // namespace SystemInfoTables

struct SystemFacts {
    QString modelName;
    QString modelId;
    int produceYear = 0;
    int produceWeek = -1;   // outside 1-53: unknown
    QVariantList modelCapacity;   // GB per internal disk, or the last volume's total text (with its unit)
    QString memoryGb;
};

struct SystemQuestion {
    QString messageKey;
    QString accessory;
    int pointSize = 25;
    QString informativeKey;   // empty: none
    QString agreedLog, deniedLog;
};

class SystemInfoConfirmation {
public:
    static QList<SystemQuestion> questions(const SystemFacts &facts);
    // The facts a pass needs (model name, production year and week, disk
    // capacity) that the machine could not read: a blank cannot be confirmed,
    // so with any of them unknown the item is not available.
    static QStringList unknownFacts(const SystemFacts &facts);

    // A new chain from the first question; the answers' flags stay from before.
    void start() { m_current = 0; }
    // The operator's answer to the current question (1000 Correct, 1001
    // Wrong, anything else: the sheet was ended, nothing happens). Pass after
    // the fourth Correct with the first three confirmed, Fail on Wrong.
    ItemVerdict answer(int response);
    // The question to ask now, or nothing when the chain has ended.
    std::optional<int> current() const { return m_current; }
    bool flag(int i) const { return m_flags.at(std::size_t(i)); }

private:
    std::optional<int> m_current;
    std::array<bool, 4> m_flags{};
};
