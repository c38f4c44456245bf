#pragma once

class TDatos;

// A session with a clerk at the screen: a connection lost under it is told
// with the server-not-running window and what the entry sheet's filing came
// to, and the program ends (TratamientoErrores.h).
void VigilarConexionDeLaSesion(TDatos& datos);
