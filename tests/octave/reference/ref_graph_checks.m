function err = ref_graph_checks (args, count, classes)
  % Argument checks shared by the merging calls: count, EDGES columns, NODES
  % columns, NODESPARENTS elements, then the class of each listed argument
  % ('double' or 'logical') in argument order.
  err = '';
  if numel (args) < count
    err = 'Wrong number of input arguments !';
  elseif ref_columns (args{1}) < 3
    err = 'EDGES must be of dimensions Nx3 !';
  elseif ref_columns (args{2}) < 13
    err = 'NODES does not have enough columns !';
  elseif rows (args{3}) * ref_columns (args{3}) != rows (args{2})
    err = 'NODESPARENTS does not have the same number of elements as NODES !';
  else
    for k = 1:numel (classes)
      x = args{k};
      if ! strcmp (class (x), classes{k})
        err = 'Invalid data types !';
        return;
      end
    end
  end
end
