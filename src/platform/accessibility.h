#pragma once

// What the platform tells screen readers about its controls beyond what Qt
// says of them by itself. Installed once by the application.
void InstallAccessibility();
