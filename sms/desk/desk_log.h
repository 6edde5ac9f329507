#pragma once
#include <QLoggingCategory>

// Caught errors of the desk keep their reason here (standard error unless filtered).
Q_DECLARE_LOGGING_CATEGORY(lcDesk)
