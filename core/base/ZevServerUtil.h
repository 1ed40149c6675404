#pragma once
// Address, path and key tables of the maker's exam service.
#include <QString>
#include <QStringList>
#include <QVariant>

class ZevServerUtil {
public:
    // App type this application always asks for.
    static constexpr unsigned AppTypeMac = 6;
    // Bit of `flag` that selects the test logger.
    static constexpr unsigned FlagTestLogger = 0x40;

    // Path below the API base for an API type ("" for an unknown type).
    static QString serverAPIURL(unsigned apiType, unsigned appType = AppTypeMac, unsigned targetType = 1,
                                unsigned flag = 1, QString *debugInfo = nullptr);
    // Absolute address for a general type (1: the logger; anything else "").
    static QString serverGeneralAPIURL(unsigned generalType, unsigned targetType = 1, unsigned flag = 1,
                                       QString *debugInfo = nullptr);
    // The API base address (ends in "/").
    static QString apiBase();
    // apiBase() + serverAPIURL(apiType).
    static QString addressForApiType(unsigned apiType);

    // Diagnostic text of a result code (not shown to users).
    static QString debugInfoWithServerReply(int code);

    static const QStringList &extraInfoKeyArray();
    // 1-based position in extraInfoKeyArray(), 0 for a key not in the list.
    static int getIDOfExtraInfoWithKey(const QString &key);
};
