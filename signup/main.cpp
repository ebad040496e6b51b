#include "signup/sign_up_app.h"

int main(int argc, char** argv) {
    CSignUpApp app(argc, argv);
    return app.Run();
}
