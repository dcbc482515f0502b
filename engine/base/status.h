// Status values shared by the engine's layers. Engine code never throws; it answers with
// these (or with a count where an operation transfers bytes).
#pragma once

enum EngineStatus : int {
    ENGINE_OK = 1,           // success / true
    ENGINE_NOTHING = 0,      // success with nothing to report, end of data, false
    ENGINE_FAIL = -1,        // failure
    ENGINE_EPROTO = -2,      // one HTTP request failed at the protocol level
    ENGINE_EGENERIC = -666,  // the HTTP access layer failed to open or seek
};

// Stored in a segment download that ended short of the size the server announced.
constexpr int ENGINE_ESHORT = 666;
