#include "dagfile.h"
