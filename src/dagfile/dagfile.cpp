#include "dagfile/dagfile.h"
