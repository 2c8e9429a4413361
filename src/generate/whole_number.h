// Whole numbers typed as text live in text/whole_number.h. This name stays
// for code written against it.
#pragma once

#include "text/whole_number.h"
