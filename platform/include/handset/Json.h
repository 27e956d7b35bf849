// The JSON value lives with its parser and writer in platform/json; this is its include path.
#pragma once
#include "../../json/Json.h"
