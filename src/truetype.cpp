#include "truetype.h"
