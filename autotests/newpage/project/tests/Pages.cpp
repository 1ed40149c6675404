/*
 * Keeps page makers in a function-local static, so other files' static registrations always find
 * it constructed.
 */
#include "tests/Pages.h"

QList<std::function<QObject *()>> &pageMakers()
{
    static QList<std::function<QObject *()>> makers;
    return makers;
}
