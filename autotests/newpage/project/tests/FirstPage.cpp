/*
 * Adds FirstPage's maker to pageMakers during static initialization, before main runs.
 */
#include "tests/FirstPage.h"
#include "tests/Pages.h"

static PageRegistration registration([] { return new FirstPage; });
