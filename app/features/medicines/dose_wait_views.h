#pragma once

// The dose-wait clock's views, for the pages that show one of them.
#include "features/medicines/dose_stopwatch_view.h"
#include "features/medicines/dose_timer_view.h"
#include "features/medicines/dose_wait_header_chip.h"
#include "features/medicines/dose_wait_screen.h"
