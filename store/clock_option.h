#pragma once
#include <QString>
#include <memory>

#include "store/clock.h"

namespace store {

// The clock of a whole-program run: the system clock, or with --clock "yyyy-MM-dd HH:mm:ss" a clock
// set to that moment and running on from there. A set clock is for the embedded SQLite database only,
// whose getdate() reads it; a SQL Server keeps its own clock, so there the option is refused.
struct ClockChoice {
  std::unique_ptr<Clock> clock;
  QString notice;  // the first console line when the clock is set: "时钟已设定为 yyyy-MM-dd HH:mm:ss"
  QString error;   // why the option is refused; the program then ends with a non-zero exit code
};

// setAt empty: the system clock. connectString and odbcDriver are connect.ini's.
ClockChoice chooseClock(const QString& setAt, const QString& connectString, const QString& odbcDriver);

}  // namespace store
