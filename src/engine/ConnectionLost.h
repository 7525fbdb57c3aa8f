#pragma once

#include "platform/Exceptions.h"

// The connection to a database broke: the server went away or stopped
// answering. The transaction that ran on it is gone; the session connects
// again at the next use of the alias.
class EConnectionLost : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};
