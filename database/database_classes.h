#pragma once

// Registers this library's archive classes (CDatabaseLink) with the
// archive's class registry. The programs and the document call it at
// start-up, before any label is read; calling it again changes nothing.
void RegisterDatabaseClasses();
