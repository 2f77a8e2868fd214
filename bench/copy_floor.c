/* The floor of a whole-file command: read the file, write it to a new file and fsync it, with
 * nothing done to the bytes in between. usage: copy_floor IN OUT */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    int in = open(argv[1], O_RDONLY);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0) return perror(argv[1]), 1;
    char* buf = malloc((size_t)st.st_size + 1);
    size_t have = 0;
    for (ssize_t got; have < (size_t)st.st_size && (got = read(in, buf + have, (size_t)st.st_size - have)) > 0;)
        have += (size_t)got;
    close(in);
    int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) return perror(argv[2]), 1;
    for (size_t done = 0; done < have;) {
        ssize_t put = write(out, buf + done, have - done);
        if (put <= 0) return perror("write"), 1;
        done += (size_t)put;
    }
    if (fsync(out) != 0 || close(out) != 0) return perror("fsync"), 1;
    free(buf);
    return 0;
}
