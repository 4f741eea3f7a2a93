#pragma once
// What the print service (CUPS, where the environment names it) says about
// a print, in the words the window shows: why no queue was found, why a
// queue will not take a job, and whether the job Qt handed over was taken.
#include <QString>

namespace octrune {

// Why there is no queue to print to: the service does not answer where it
// was looked for, gives no valid answer, or has no printer.
QString NoQueueReason();
// Why the queue named will not take a job (it refuses jobs, it does not
// exist, the service gives no valid answer); empty when it will.
QString QueueRefusal(const QString& printer);
// Whether the last request this thread made to the service (the job Qt's
// print engine handed over as the painter ended) failed: why; empty when
// it was taken.
QString JobRefusal();

}  // namespace octrune
