/*
 * Creates the application and runs its dialog; the exit status is 0.
 */
#include "CGlyphwickApp.h"

int main(int argc, char** argv)
{
    CGlyphwickApp app(argc, argv);
    return app.InitInstance();
}
