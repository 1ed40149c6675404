#pragma once
// The device facts, gathered once at launch. Everything is final when the
// constructor returns except ModelNameFromWeb, ProduceYear, ModelNameFromDict
// and graphicCardModelName, which two background threads finish later; those
// four are read and written under one lock, so a reader always sees a whole
// old or new value. That work is owned by the object: it ends (or its result
// is dropped) when the object goes. Create and destroy it on the main thread,
// where the late facts arrive.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>

class ModelDict;

#define CORVANE_FACT(Type, name, Setter)                                                                               \
public:                                                                                                                \
    const Type &name() const { return m_##name; }                                                                      \
    void Setter(const Type &value) { m_##name = value; }                                                               \
                                                                                                                       \
private:                                                                                                               \
    Type m_##name{};

class getInfo {
public:
    struct Options {
        bool lookupModelName = true;   // ask the vendor's product page
        bool collectGpuReport = true;   // read the display report on M1 machines
        bool acceleratorPause = true;   // the one-second pause after reading accelerators
    };
    getInfo();
    explicit getInfo(const Options &options);
    ~getInfo();
    getInfo(const getInfo &) = delete;
    getInfo &operator=(const getInfo &) = delete;

    CORVANE_FACT(QString, sysName, setSysName)
    CORVANE_FACT(QString, sysUserName, setSysUserName)
    CORVANE_FACT(QString, sysFullUserName, setSysFullUserName)
    CORVANE_FACT(QString, sysOSName, setSysOSName)
    CORVANE_FACT(QString, sysOSVersion, setSysOSVersion)
    CORVANE_FACT(QString, sysPhysicalMemory, setSysPhysicalMemory)
    CORVANE_FACT(QString, sysSerialNumber, setSysSerialNumber)   // null QString when absent
    CORVANE_FACT(QString, sysUUID, setSysUUID)
    CORVANE_FACT(QString, sysModelID, setSysModelID)
    CORVANE_FACT(QString, sysModelName, setSysModelName)
    CORVANE_FACT(QString, sysProcessorName, setSysProcessorName)
    CORVANE_FACT(QString, sysProcessorSpeed, setSysProcessorSpeed)
    CORVANE_FACT(qint64, sysProcessorCount, setSysProcessorCount)
    CORVANE_FACT(std::optional<QString>, ProduceHalfYear, setProduceHalfYear)
    CORVANE_FACT(std::optional<int>, ProduceWeek, setProduceWeek)
    CORVANE_FACT(std::optional<QString>, ProduceLocation, setProduceLocation)
    CORVANE_FACT(std::optional<double>, graphicCardMemory, setGraphicCardMemory)
    CORVANE_FACT(qint64, totalStorageSize, setTotalStorageSize)
    CORVANE_FACT(int, ResolutionWidth, setResolutionWidth)
    CORVANE_FACT(int, ResolutionHeight, setResolutionHeight)
    CORVANE_FACT(double, PPI, setPPI)
    CORVANE_FACT(std::optional<double>, ResolutionScaleFactor, setResolutionScaleFactor)
    CORVANE_FACT(std::optional<qint64>, L1dCacheSize, setL1dCacheSize)
    CORVANE_FACT(std::optional<qint64>, L1iCacheSize, setL1iCacheSize)
    CORVANE_FACT(std::optional<qint64>, L2CacheSize, setL2CacheSize)
    CORVANE_FACT(std::optional<qint64>, L3CacheSize, setL3CacheSize)
    CORVANE_FACT(std::optional<qint64>, TbFrequency, setTbFrequency)
    CORVANE_FACT(std::optional<qint64>, PageSize, setPageSize)
    CORVANE_FACT(std::optional<QVariantMap>, MemoryDict, setMemoryDict)
    CORVANE_FACT(QStringList, dimmSpeedsColumns, setDimmSpeedsColumns)
    CORVANE_FACT(QStringList, dimmManufacturerColumns, setDimmManufacturerColumns)
    CORVANE_FACT(QStringList, dimmPartNumberColumns, setDimmPartNumberColumns)
    CORVANE_FACT(QStringList, dimmTypesColumns, setDimmTypesColumns)
    CORVANE_FACT(QStringList, dimmSlotNamesColumns, setDimmSlotNamesColumns)

public:
    // Written by the background threads: each read returns a copy under the lock.
    QString ModelNameFromWeb() const;
    void setModelNameFromWeb(const QString &value);
    int ProduceYear() const;
    void setProduceYear(int value);
    QVariant ModelNameFromDict() const;   // a text, or a QStringList of names
    void setModelNameFromDict(const QVariant &value);
    QString graphicCardModelName() const;
    void setGraphicCardModelName(const QString &value);

    // Tests and shutdown: handles events until the background work has ended.
    bool waitForBackgroundWork(int timeoutMs) const;

    // The rules, exposed for tests.
    static QString modelNameFromID(const QString &modelId);
    static QString osVersionFrom(const std::optional<QString> &release, const std::optional<QString> &build);
    static QStringList moduleColumns(const QVariant &property);
    static QString processorSpeedText(std::optional<qint64> hertz);
    // The name between the tags of a product-page reply, or nothing.
    static std::optional<QString> modelNameFromReply(const QString &reply, bool *logUnknown);
    // The lookup's query value: the serial number's ninth character on, or "(null)".
    static QString lookupSuffix(const QString &serial);
    // "<model> <cores> Cores" from one chunk of the display report, or nothing.
    static std::optional<QString> gpuNameFromReport(const QByteArray &chunk);

    struct Shared;

private:
    void setupSystemInformation();
    void getDisplayInfo();
    void displayGraphicsInfo();
    void getUsageAndVram();
    void runCommandToGetGpuInfo();
    void startModelNameLookup();
    static void modelNameLookupEnded(const std::shared_ptr<Shared> &shared, const QString &replyText);

    Options m_options;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QObject> m_owner;   // context of the late facts' work
};

#undef CORVANE_FACT
