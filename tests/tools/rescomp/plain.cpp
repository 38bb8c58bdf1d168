// A program without resources of its own, for the attach tests to work on.
int main() { return 0; }
