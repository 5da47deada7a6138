// A program that does nothing, linked as zarquel.exe is: what starting any program costs
// under Wine, beside which the benchmark puts the commands' own times.
int main() {
    return 0;
}
