// The about box: the product's name and the installed version and update time.
#pragma once
#include "handset/Window.h"

// Opens a new about box (every call opens one).
handset::WindowHandle OpenAboutBox(handset::WindowHandle owner);
