#pragma once

namespace tessel::calendar {

// A test switch that makes a quit meet a running calendar read by construction, not by timing. With
// TESSEL_HOLD_READ naming a file, the first read that maps records is held at its first record, and
// "held" is written to the file. With TESSEL_HOLD_READ_UNTIL=quit it goes on once the quit has begun
// (`ProcessEnd::stopping`), and should a further record of it begin after that, "ran on" is written and
// that record is held for the rest of the process; with TESSEL_HOLD_READ_UNTIL=end it is held for the
// rest of the process, as a read stuck on a hung file is. Should the application object or the statics
// begin their teardown while it is held, "torn down under a read" is written and the process aborts: a
// read that teardown goes on under crashes the process however the timing falls. Without the switch,
// nothing happens.
class ReadHold
{
public:
    // Called by the mapping before each record, on the thread that maps it.
    static void step();
};

} // namespace tessel::calendar
