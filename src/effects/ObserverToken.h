#pragma once

// The observation token is the platform layer's: the effects hand it on from Screens.
#include "platform/ObserverToken.h"
