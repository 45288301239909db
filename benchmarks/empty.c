/* The floor of starting a program: a C program that does nothing. */
int main(void) {
    return 0;
}
