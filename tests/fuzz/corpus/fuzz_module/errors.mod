module m
graph class : DirectedGraph
exports transformation unit u
realized by transformation unit u initial : body : apply 1 times r terminal : end end.
