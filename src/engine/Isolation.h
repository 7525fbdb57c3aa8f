#pragma once

// How much of other transactions' work a transaction sees, from the least.
enum class Isolation { DirtyRead, ReadCommitted, RepeatableRead };
