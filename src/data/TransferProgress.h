#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

// How long bulk work (an export, an import) is watched: `step` is called
// between rows or batches and raises EAbort to cancel; `rows` hears how many
// rows are done. Either may be empty: the work then just runs.
struct TransferProgress {
    std::function<void()> step;
    std::function<void(qint64)> rows;

    void stepped() const
    {
        if (step)
            step();
    }
    void done(qint64 count) const
    {
        if (rows)
            rows(count);
    }
};
