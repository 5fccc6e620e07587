// This process and others, by their ids.
#pragma once

namespace faldrane {

unsigned long processId();

// Whether no process of that id runs any more (false when that cannot be told).
bool processGone(unsigned long pid);

} // namespace faldrane
