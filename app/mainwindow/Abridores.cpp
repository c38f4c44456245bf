/*
 * Holds the single process-wide opener registry, created on first use.
 */
#include "Abridores.h"

TAbridores& Abridores()
{
    static TAbridores abridores;
    return abridores;
}
