#include "kvCampo.h"
