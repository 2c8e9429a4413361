// The JSON alias lives in text/json.h, where draft/ and export/ reach it
// without the settings store. This name stays for code written against it.
#pragma once

#include "text/json.h"
